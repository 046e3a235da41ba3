#include "track/track_commands.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <vector>

#include "archive/Carchive_contents.h"
#include "design/archive_writer.h"
#include "design/track_build.h"
#include "design/track_generator.h"
#include "design/track_scale.h"
#include "files/Coutput_set.h"
#include "files/input_file.h"
#include "files/run_files.h"
#include "text/json_reader.h"
#include "vehicle/vehicle_catalogue.h"

namespace fs = std::filesystem;

namespace
{
// A file whole, if it is a regular file no larger than limit bytes (opened
// without waiting: a FIFO is refused, not waited on).
bool read_file(const std::string& path, std::size_t limit, std::string& bytes, std::string& error)
{
    std::string detail;
    switch (read_input_file(path, limit, bytes, detail))
    {
    case input_fault::none:
        return true;
    case input_fault::missing:
        error = "no such file";
        return false;
    case input_fault::not_a_file:
        error = "not a file";
        return false;
    case input_fault::too_large:
        error = "larger than " + std::to_string(limit >> 20) + " MiB";
        return false;
    case input_fault::cannot_open:
    case input_fault::cannot_read:
        error = "cannot be read: " + detail;
        return false;
    }
    return false;
}

// The default template: sim.pk3 beside the program, else in the working folder.
std::string default_template(const std::string& program_path)
{
    const fs::path beside = fs::path(program_path).parent_path() / "sim.pk3";
    std::error_code fault;
    if (!fs::path(program_path).parent_path().empty() && fs::is_regular_file(beside, fault))
        return beside.string();
    return "sim.pk3";
}

// The members every track archive shares, in their order, from a folder's
// files or a template archive's members.
bool common_members(const track_options& options, const std::string& program_path,
                    std::vector<archive_member>& members, std::string& error)
{
    members.clear();
    if (!options.common_folder.empty())
    {
        for (const std::string& name : common_member_names())
        {
            const std::string path = (fs::path(options.common_folder) / name).string();
            std::string bytes;
            if (!read_file(path, Carchive_contents::member_cap, bytes, error))
            {
                error = "'" + path + "': " + error;
                return false;
            }
            members.push_back({name, std::move(bytes)});
        }
        return true;
    }
    const std::string path =
        options.template_archive.empty() ? default_template(program_path) : options.template_archive;
    std::string bytes;
    if (!read_file(path, Carchive_contents::archive_cap, bytes, error))
    {
        error = "template archive '" + path + "': " + error +
                (options.template_archive.empty() ? " (give one with --template)" : "");
        return false;
    }
    std::string fault;
    const std::shared_ptr<const Carchive_contents> contents =
        Carchive_contents::check(std::vector<char>(bytes.begin(), bytes.end()), true, true, fault);
    if (!contents)
    {
        error = "template archive '" + path + "': " + fault;
        return false;
    }
    for (const std::string& name : common_member_names())
    {
        const Carchive_contents::member* m = contents->find(name);
        if (!m)
        {
            error = "template archive '" + path + "' has no member '" + name + "'";
            return false;
        }
        members.push_back({name, std::string(m->bytes.begin(), m->bytes.end())});
    }
    return true;
}

std::string mm(double value, int decimals = 0)
{
    char buffer[48];
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, r.ptr);
}

// A factor as the command line gave it: its shortest exact form.
std::string factor_text(double value)
{
    char buffer[32];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

// What a command builds its track for: the factor its lengths are
// multiplied by, and the car it is checked for.
struct built_for
{
    double scale = 1;
    std::string vehicle;  // the vehicle's name; empty without --vehicle
    vehicle_size size = model_car_size;
};

// " scaled by K" for a scale other than 1, " for NAME" with a vehicle: what
// the lines say after the track's or the file's name.
std::string qualified(const built_for& b)
{
    return (b.scale == 1 ? std::string() : " scaled by " + factor_text(b.scale)) +
           (b.vehicle.empty() ? std::string() : " for " + b.vehicle);
}

// One line on what the track is, as built.
std::string summary(const built_track& track, const built_for& b)
{
    const Ctrack_design& d = *track.design;
    const double narrow = 2 * d.min_half_width(), wide = 2 * d.max_half_width();
    std::string line = "track '" + track.plan.name + "'" + qualified(b) + ": centre line " +
                       mm(d.length() / 1000, 1) + " m, corridor " +
                       (narrow == wide ? mm(wide) : mm(narrow) + " to " + mm(wide)) + " mm wide";
    if (std::isfinite(d.min_radius()))
        line += ", tightest bend " + mm(d.min_radius()) + " mm radius";
    return line;
}

// The description file read, scaled and made into a track for the car;
// false with the line to print in error.
bool built_description(const std::string& path, const built_for& b, built_track& track, std::ostream& err,
                       std::string& error)
{
    std::string text;
    if (!read_file(path, json_limits::max_bytes, text, error))
    {
        error = "'" + path + "': " + error;
        return false;
    }
    // A refused description gets its one line alone, without the warnings.
    if (!build_track_text(text, b.scale, b.size, track, error))
    {
        error = path + qualified(b) + ": " + error;
        return false;
    }
    for (const std::string& warning : track.report.warnings)
        err << "redeze-track: " << path << qualified(b) << ": warning: " << warning << '\n';
    return true;
}

// The car --vehicle names, into b; the exit code in code when there is
// none: 64 for a name that is no vehicle's, 1 for a vehicle file refused
// (each of its faults on a line of its own).
bool vehicle_named(const track_options& options, built_for& b, std::ostream& err, int& code)
{
    b.scale = options.scale;
    if (options.vehicle.empty())
        return true;
    vehicle_description vehicle;
    std::vector<std::string> faults;
    const vehicle_lookup found = find_vehicle(options.vehicle, vehicle, faults);
    if (found != vehicle_lookup::found)
    {
        for (const std::string& fault : faults)
            err << "redeze-track: " << fault << '\n';
        code = found == vehicle_lookup::unknown ? track_exit_bad_arguments : track_exit_bad_file;
        return false;
    }
    b.vehicle = vehicle.name;
    b.size = vehicle_size_of(vehicle);
    return true;
}

int fail(std::ostream& err, const std::string& error)
{
    err << "redeze-track: " << error << '\n';
    return track_exit_bad_file;
}
}  // namespace

namespace
{
// Every file the command reads and writes, for the rule of a run's files.
std::vector<run_file> track_files(const track_options& options)
{
    std::vector<run_file> files;
    if (options.what != track_options::command::random)
        files.push_back({"the description", options.description, file_use::input});
    files.push_back({"--template", options.template_archive, file_use::input});
    // A vehicle that is not a built-in one's name is a file.
    vehicle_description builtin;
    if (!builtin_vehicle(options.vehicle, builtin))
        files.push_back({"--vehicle", options.vehicle, file_use::input});
    if (options.what != track_options::command::check)
        files.push_back({"-o", options.output, file_use::whole_output});
    files.push_back({"--description", options.description_output, file_use::whole_output});
    return files;
}
}  // namespace

int run_track_command(const track_options& options, const std::string& program_path, std::ostream& out,
                      std::ostream& err)
{
    std::string error;
    if (!check_run_files(track_files(options), error))
    {
        err << "redeze-track: " << error << '\n';
        return track_exit_bad_arguments;
    }
    built_for b;
    int code = track_exit_done;
    if (!vehicle_named(options, b, err, code))
        return code;
    built_track track;
    switch (options.what)
    {
    case track_options::command::check:
        if (!built_description(options.description, b, track, err, error))
            return fail(err, error);
        out << options.description << ": " << summary(track, b) << ": sound\n";
        return track_exit_done;
    case track_options::command::build:
    {
        if (!built_description(options.description, b, track, err, error))
            return fail(err, error);
        std::vector<archive_member> members;
        if (!common_members(options, program_path, members, error))
            return fail(err, error);
        members.insert(members.end(), track.members.begin(), track.members.end());
        if (!write_archive(options.output, members, error))
            return fail(err, error);
        out << "wrote " << options.output << ": " << summary(track, b) << '\n';
        return track_exit_done;
    }
    case track_options::command::random:
    {
        track_difficulty difficulty = track_difficulty::easy;
        difficulty_named(options.difficulty, difficulty);
        std::string why;
        if (!generator_fits(b.size, why))
            return fail(err, "--vehicle " + options.vehicle + ": no track can be generated for " + b.vehicle +
                                 ": " + why);
        generated_track generated = generate_track(options.seed, difficulty, b.size, b.vehicle);
        if (b.scale != 1)
        {
            // The generated description scaled, and built and checked
            // again: what --description writes is the track the archive is.
            track_description scaled;
            if (!scale_track_description(generated.description, b.scale, scaled, error) ||
                !build_track(scaled, b.size, generated.track, error))
                return fail(err, generated.description.name + qualified(b) + ": " + error);
            generated.description = scaled;
        }
        std::vector<archive_member> members;
        if (!common_members(options, program_path, members, error))
            return fail(err, error);
        members.insert(members.end(), generated.track.members.begin(), generated.track.members.end());
        // The archive and the description both whole beside their places
        // first, so that a failure writes neither.
        std::string bytes;
        Coutput_set outputs;
        if (!archive_bytes(members, bytes, error) || !outputs.write(options.output, bytes, error) ||
            (!options.description_output.empty() &&
             !outputs.write(options.description_output, track_description_text(generated.description),
                            error)) ||
            !outputs.commit(error))
            return fail(err, error);
        out << "wrote " << options.output << ": " << summary(generated.track, b) << '\n';
        return track_exit_done;
    }
    }
    return track_exit_done;
}
