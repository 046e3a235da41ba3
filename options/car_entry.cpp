#include "options/car_entry.h"

#include <algorithm>
#include <cctype>

#include "options/Coption_reader.h"

namespace
{
bool is_name(const std::string& text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}
}  // namespace

bool read_car_entry(const std::string& text, car_entry& car, std::string& error)
{
    const bool drive = text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) &&
                       text[1] == ':' && (text[2] == '\\' || text[2] == '/');
    const std::size_t colon = text.find(':', drive ? 2 : 0);
    car_entry read;
    read.library = text.substr(0, colon);
    if (colon != std::string::npos)
        read.parameters = text.substr(colon + 1);
    if (read.library.empty() && !read.parameters.empty())
    {
        error = "--car '" + printable(text) + "': the built-in autopilot takes no parameters";
        return false;
    }
    std::size_t from = 0;
    while (from < read.parameters.size())
    {
        const std::size_t comma = read.parameters.find(',', from);
        const std::string pair =
            read.parameters.substr(from, comma == std::string::npos ? comma : comma - from);
        const std::size_t equals = pair.find('=');
        if (equals == std::string::npos || !is_name(pair.substr(0, equals)))
        {
            error = "--car '" + printable(text) + "': '" + printable(pair) + "' is not a name=value pair";
            return false;
        }
        if (comma == std::string::npos)
            break;
        from = comma + 1;
        if (from == read.parameters.size())
        {
            error = "--car '" + printable(text) + "': the parameters end with ','";
            return false;
        }
    }
    car = read;
    return true;
}

void add_race_options(Coption_reader& reader, race_command_line& race)
{
    reader.add_option("--car",
                      [&race](const std::string& value, std::string& error)
                      {
                          car_entry car;
                          if (!read_car_entry(value, car, error))
                              return false;
                          race.cars.push_back(car);
                          return true;
                      });
    reader.add_option("--car-contact", "solid, ghost or stop",
                      [&race](const std::string& value)
                      {
                          race.contact_given = true;
                          return read_car_contact_mode(value, race.contact);
                      });
}

bool check_race_options(const race_command_line& race, const driving_options& driving, std::string& error)
{
    if (race.cars.size() > max_race_cars)
    {
        error = "a race has at most " + std::to_string(max_race_cars) + " cars, not " +
                std::to_string(race.cars.size()) + " (one --car each)";
        return false;
    }
    if (race.contact_given && race.cars.empty())
    {
        error = "--car-contact needs the race's cars (--car, once per car)";
        return false;
    }
    if (!race.cars.empty() && (!driving.autopilot.empty() || !driving.autopilot_parameters.empty()))
    {
        error = "give each car's autopilot with its --car (--car LIB:name=value,...), not --autopilot";
        return false;
    }
    // --isolate is for plug-ins: the car's own, or a race car's.
    const bool plugin =
        race.cars.empty()
            ? !driving.autopilot.empty() && driving.autopilot != "remote"
            : std::any_of(race.cars.begin(), race.cars.end(),
                          [](const car_entry& c) { return !c.library.empty() && c.library != "remote"; });
    if (driving.isolate && !plugin)
    {
        error = "--isolate runs a plug-in in a process of its own: it needs --autopilot LIB (or a --car LIB)";
        return false;
    }
    return true;
}

race_options race_options_for(const race_command_line& race, const driving_options& driving,
                              const std::string& archive, irr::u32 frame_ms, irr::u32 laps)
{
    race_options options;
    options.contact = race.contact;
    options.laps = laps;
    for (std::size_t i = 0; i < race.cars.size(); ++i)
    {
        const unsigned n = static_cast<unsigned>(i + 1);
        session_options car = session_options_for(driving, archive, frame_ms);
        car.seed = race_car_seed(driving.seed, n);
        car.telemetry = race_car_file(driving.telemetry, n);
        car.trace = race_car_file(driving.trace, n);
        car.replay = race_car_file(driving.record, n);
        car.driver = session_driver::basic;
        if (race.cars[i].library == "remote")
            car.driver = session_driver::caller;
        else if (!race.cars[i].library.empty())
        {
            car.driver = session_driver::plugin;
            car.plugin = race.cars[i].library;
            car.plugin_parameters = race.cars[i].parameters;
        }
        options.cars.push_back(car);
    }
    return options;
}

std::string car_entry_name(const car_entry& car)
{
    if (car.library.empty())
        return "basic";
    return car.parameters.empty() ? car.library : car.library + ":" + car.parameters;
}
