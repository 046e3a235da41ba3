#include "vehicle/vehicle_catalogue.h"

#include <algorithm>
#include <cassert>

#include "text/json_writer.h"
#include "vehicle/vehicle_reader.h"

const char* const default_vehicle_name = "model-car";

std::vector<std::string> builtin_vehicle_names()
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < builtin_vehicle_file_count; ++i)
        names.push_back(builtin_vehicle_files[i].name);
    return names;
}

bool builtin_vehicle(const std::string& name, vehicle_description& out)
{
    for (std::size_t i = 0; i < builtin_vehicle_file_count; ++i)
        if (name == builtin_vehicle_files[i].name)
        {
            std::string error;
            const bool read = read_vehicle_description(builtin_vehicle_files[i].text, out, error);
            // The build and the tests check every built-in file.
            assert(read && "a built-in vehicle file is refused");
            return read;
        }
    return false;
}

std::string vehicle_list_line(const vehicle_description& v)
{
    std::string line = v.name;
    line.resize(std::max<std::size_t>(line.size() + 2, 14), ' ');
    line += model_name(v.dynamics.model);
    line.resize(std::max<std::size_t>(line.size() + 2, 28), ' ');
    line += json_number_text(v.body.length_mm) + " x " + json_number_text(v.body.width_mm) +
            " mm, wheelbase " + json_number_text(v.wheelbase_mm) + " mm, " +
            std::to_string(v.sensors.size()) + (v.sensors.size() == 1 ? " sensor" : " sensors");
    if (!v.description.empty())
        line += ": " + v.description;
    return line;
}

std::vector<std::string> vehicle_list_lines()
{
    std::vector<std::string> lines;
    for (const std::string& name : builtin_vehicle_names())
    {
        vehicle_description v;
        if (builtin_vehicle(name, v))
            lines.push_back(vehicle_list_line(v));
    }
    return lines;
}

vehicle_lookup find_vehicle(const std::string& name_or_path, vehicle_description& out,
                            std::vector<std::string>& faults)
{
    faults.clear();
    if (builtin_vehicle(name_or_path, out))
        return vehicle_lookup::found;
    const bool path =
        name_or_path.find('/') != std::string::npos || name_or_path.find('\\') != std::string::npos ||
        (name_or_path.size() > 5 && name_or_path.compare(name_or_path.size() - 5, 5, ".json") == 0);
    if (!path)
    {
        std::string names;
        for (const std::string& name : builtin_vehicle_names())
            names += (names.empty() ? "" : ", ") + name;
        std::string shown;
        for (const char c : name_or_path)
            shown += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
        faults.push_back("no vehicle '" + shown + "': the built-in ones are " + names +
                         "; a vehicle file's name ends in .json");
        return vehicle_lookup::unknown;
    }
    return read_vehicle_file(name_or_path, out, faults) ? vehicle_lookup::found : vehicle_lookup::refused;
}
