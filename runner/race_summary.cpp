#include "runner/race_summary.h"

#include <algorithm>

#include "options/option_values.h"
#include "runner/headless_summary.h"

namespace
{
std::vector<session_lap> as_session_laps(const std::vector<Crace_judge::lap>& laps)
{
    std::vector<session_lap> out;
    for (const Crace_judge::lap& l : laps)
    {
        session_lap s;
        s.time_s = l.time_s;
        s.valid = l.valid;
        out.push_back(s);
    }
    return out;
}

std::string seconds_or_dash(bool has, double seconds)
{
    return has ? three_decimals(seconds) + " s" : "-";
}

std::string json_seconds(bool has, const char* format, double seconds)
{
    return has ? formatted_number(format, seconds) : "null";
}

// A table: a header and rows of cells, the column `left` aligned left, the
// others right, two blanks between columns.
std::string table(const std::vector<std::vector<std::string>>& rows, std::size_t left)
{
    std::vector<std::size_t> width(rows.front().size(), 0);
    for (const std::vector<std::string>& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c)
            width[c] = std::max(width[c], row[c].size());
    std::string text;
    for (const std::vector<std::string>& row : rows)
    {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c)
        {
            const std::string pad(width[c] - row[c].size(), ' ');
            line += (c ? "  " : "") + (c == left ? row[c] + pad : pad + row[c]);
        }
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    return text;
}
}  // namespace

race_summary summary_of_race(const Crace& race)
{
    race_summary summary;
    summary.contact = race.options().contact;
    summary.laps = race.options().laps;
    if (!race.begun())
    {
        // Its start failed: the cars as asked, nothing made.
        for (std::size_t i = 0; i < race.options().cars.size(); ++i)
        {
            const session_options& options = race.options().cars[i];
            race_car_summary car;
            car.car = static_cast<unsigned>(i + 1);
            car.autopilot = options.driver == session_driver::plugin ? options.plugin : "basic";
            if (!options.plugin_parameters.empty())
                car.autopilot += ":" + options.plugin_parameters;
            car.seed = options.seed;
            car.telemetry = options.telemetry;
            car.trace = options.trace;
            car.position = i + 1;
            summary.cars.push_back(car);
        }
        if (!race.options().cars.empty())
        {
            summary.frame_ms = race.options().cars[0].frame_ms;
            summary.archive = race.options().cars[0].archive;
        }
        return summary;
    }
    const Crace_standings& standings = race.standings();
    for (std::size_t i = 0; i < race.cars(); ++i)
    {
        race_car_summary car;
        const session_options& options = race.car(i).options();
        car.car = static_cast<unsigned>(i + 1);
        car.autopilot = options.driver == session_driver::plugin   ? options.plugin
                        : options.driver == session_driver::caller ? "remote"
                                                                   : "basic";
        if (!options.plugin_parameters.empty())
            car.autopilot += ":" + options.plugin_parameters;
        car.seed = options.seed;
        car.telemetry = options.telemetry;
        car.trace = options.trace;
        car.result = race.result(i);
        car.position = standings.position(i);
        car.finished = standings.finished(i);
        car.finish_s = standings.finish_ms(i) / 1000.0;
        car.progress_m = standings.progress_mm(i) / 1000.0;
        car.gap_s = standings.gap_s(i);
        car.overtakes = standings.overtakes(i);
        car.vary = options.vary;
        car.variation = race.car(i).variation();
        car.parked_reason = race.parked_reason(i);
        car.parked_s = race.parked_at_ms(i) / 1000.0;
        summary.cars.push_back(car);
    }
    summary.contacts = race.contacts();
    summary.contact = race.options().contact;
    summary.laps = race.options().laps;
    summary.frames = race.state(0).frames;
    summary.frame_ms = race.car(0).options().frame_ms;
    summary.judged_by_progress = race.car(0).has_centre_line();
    summary.simulated_seconds = race.state(0).time_ms / 1000.0;
    summary.archive = race.car(0).options().archive;
    return summary;
}

std::string format_race_summary(const race_summary& summary)
{
    std::vector<const race_car_summary*> order;
    for (const race_car_summary& car : summary.cars)
        order.push_back(&car);
    std::sort(order.begin(), order.end(),
              [](const race_car_summary* a, const race_car_summary* b) { return a->position < b->position; });
    std::vector<std::vector<std::string>> rows = {{"pos", "car", "autopilot", "laps", "valid", "best valid",
                                                   "mean valid", "walls", "cars", "behind", "finish", "gap",
                                                   "overtakes"}};
    for (const race_car_summary* car : order)
    {
        const std::vector<session_lap> laps = as_session_laps(car->result.laps);
        const lap_statistics valid = statistics_of_laps(laps, true);
        rows.push_back(
            {std::to_string(car->position), std::to_string(car->car), car->autopilot,
             std::to_string(laps.size()), std::to_string(valid.laps),
             seconds_or_dash(valid.laps > 0, valid.best), seconds_or_dash(valid.laps > 0, valid.mean),
             std::to_string(car->result.wall_contacts), std::to_string(car->result.car_contacts),
             std::to_string(car->result.car_contacts_behind), seconds_or_dash(car->finished, car->finish_s),
             (car->gap_s > 0 ? "+" : "") + three_decimals(car->gap_s) + " s",
             std::to_string(car->overtakes)});
    }
    std::string text;
    text += "frames: " + std::to_string(summary.frames) + " of " + std::to_string(summary.frame_ms) + " ms\n";
    text += "seed: " + std::to_string(summary.seed) + "\n";
    text += "cars: " + std::to_string(summary.cars.size()) + "\n";
    text += std::string("car contact: ") + car_contact_mode_name(summary.contact) + "\n";
    text += "race: " + (summary.laps ? std::to_string(summary.laps) + " laps" : std::string("a time")) + "\n";
    text += table(rows, 2);
    for (const race_car_summary& car : summary.cars)
        if (!car.parked_reason.empty())
            text += "parked: car " + std::to_string(car.car) + " at " + three_decimals(car.parked_s) +
                    " s (" + printable(car.parked_reason) + ")\n";
    text += "car contacts: " + std::to_string(summary.contacts.size()) + "\n";
    text += std::string("laps judged on: ") +
            (summary.judged_by_progress
                 ? "wall contacts, running into another car and progress along the centre line\n"
                 : "wall contacts and running into another car (the track has no centre line)\n");
    text += "simulated time: " + three_decimals(summary.simulated_seconds) + " s\n";
    text += "wall time: " + three_decimals(summary.wall_seconds) + " s\n";
    text += formatted_number("speed-up: %.1fx real time\n",
                             speed_up(summary.simulated_seconds, summary.wall_seconds));
    return text;
}

std::string format_race_results_json(const race_summary& summary)
{
    std::string json = "{\"cars\": [";
    for (std::size_t i = 0; i < summary.cars.size(); ++i)
    {
        const race_car_summary& car = summary.cars[i];
        const std::vector<session_lap> laps = as_session_laps(car.result.laps);
        const lap_statistics valid = statistics_of_laps(laps, true);
        json += i ? ", " : "";
        json += "{\"car\": " + std::to_string(car.car);
        json += ", \"autopilot\": " + json_string(car.autopilot);
        json += ", \"seed\": " + std::to_string(car.seed);
        json += ", \"position\": " + std::to_string(car.position);
        json += ", \"laps\": [";
        for (std::size_t k = 0; k < car.result.laps.size(); ++k)
        {
            const Crace_judge::lap& lap = car.result.laps[k];
            json += (k ? ", " : "") + std::string("{\"time_s\": ") + formatted_number("%.3f", lap.time_s) +
                    ", \"valid\": " + (lap.valid ? "true" : "false") +
                    ", \"contacts\": " + std::to_string(lap.contacts) +
                    ", \"car_contacts\": " + std::to_string(lap.car_contacts) +
                    ", \"car_contacts_behind\": " + std::to_string(lap.car_contacts_behind) +
                    ", \"progress_m\": " + formatted_number("%.3f", lap.progress_mm / 1000.0) + "}";
        }
        json += "], \"valid_laps\": " + std::to_string(valid.laps);
        json += ", \"best_valid_lap_s\": " + json_seconds(valid.laps > 0, "%.3f", valid.best);
        json += ", \"mean_valid_lap_s\": " + json_seconds(valid.laps > 0, "%.4f", valid.mean);
        json += ", \"wall_contacts\": " + std::to_string(car.result.wall_contacts);
        json += ", \"car_contacts\": " + std::to_string(car.result.car_contacts);
        json += ", \"car_contacts_behind\": " + std::to_string(car.result.car_contacts_behind);
        json += std::string(", \"finished\": ") + (car.finished ? "true" : "false");
        json += ", \"finish_s\": " + json_seconds(car.finished, "%.3f", car.finish_s);
        json += ", \"progress_m\": " + formatted_number("%.3f", car.progress_m);
        json += ", \"gap_s\": " + formatted_number("%.3f", car.gap_s);
        json += ", \"overtakes\": " + std::to_string(car.overtakes);
        json +=
            ", \"telemetry\": " + (car.telemetry.empty() ? std::string("null") : json_string(car.telemetry));
        json += ", \"trace\": " + (car.trace.empty() ? std::string("null") : json_string(car.trace));
        if (!car.remote_json.empty())
            json += ", \"remote\": " + car.remote_json;
        if (car.vary && car.variation)
            json += ", \"vary\": " + vary_results_json(*car.vary, *car.variation);
        if (!car.parked_reason.empty())
            json += ", \"end\": \"error\", \"end_reason\": " + json_string(car.parked_reason) +
                    ", \"parked_s\": " + formatted_number("%.3f", car.parked_s);
        json += "}";
    }
    json += "], \"order\": [";
    std::vector<const race_car_summary*> order;
    for (const race_car_summary& car : summary.cars)
        order.push_back(&car);
    std::sort(order.begin(), order.end(),
              [](const race_car_summary* a, const race_car_summary* b) { return a->position < b->position; });
    for (std::size_t i = 0; i < order.size(); ++i)
        json += (i ? ", " : "") + std::to_string(order[i]->car);
    json += "], \"car_contact_episodes\": [";
    for (std::size_t i = 0; i < summary.contacts.size(); ++i)
    {
        const Crace_judge::episode& e = summary.contacts[i];
        json += (i ? ", " : "") + std::string("{\"time_s\": ") +
                formatted_number("%.3f", e.time_ms / 1000.0) + ", \"cars\": [" +
                std::to_string(e.first.a + 1) + ", " + std::to_string(e.first.b + 1) +
                "], \"behind\": " + std::to_string(e.first.behind + 1) +
                ", \"x_mm\": " + formatted_number("%.1f", e.first.x_mm) +
                ", \"z_mm\": " + formatted_number("%.1f", e.first.z_mm) + "}";
    }
    json += std::string("], \"car_contact\": \"") + car_contact_mode_name(summary.contact) + "\"";
    json += ", \"race_laps\": " + std::to_string(summary.laps);
    json += ", \"frames\": " + std::to_string(summary.frames);
    json += ", \"frame_ms\": " + std::to_string(summary.frame_ms);
    json += ", \"seed\": " + std::to_string(summary.seed);
    json += ", \"simulated_s\": " + formatted_number("%.3f", summary.simulated_seconds);
    json += ", \"wall_s\": " + formatted_number("%.6f", summary.wall_seconds);
    json += ", \"speedup\": " +
            formatted_number("%.1f", speed_up(summary.simulated_seconds, summary.wall_seconds));
    json += std::string(", \"end\": \"") + run_end_name(summary.end) + "\"";
    json += ", \"end_car\": " + (summary.end_car ? std::to_string(summary.end_car) : std::string("null"));
    json += std::string(", \"judged_by_progress\": ") + (summary.judged_by_progress ? "true" : "false");
    json += ", \"archive\": " + json_string(summary.archive);
    if (!summary.end_reason.empty())
        json += ", \"end_reason\": " + json_string(summary.end_reason);
    return json + "}\n";
}
