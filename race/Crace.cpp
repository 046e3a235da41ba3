#include "race/Crace.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "plugin/Cisolated_autopilot.h"
#include "plugin/plugin_autopilot.h"
#include "race/Cprefixed_stream.h"
#include "race/race_grid.h"
#include "world/car_contact.h"

namespace
{
// A difference of places along a loop of length_mm, taken the shorter way
// round: in (-length_mm / 2, length_mm / 2].
double shorter_way(double difference_mm, double length_mm)
{
    double d = std::fmod(difference_mm, length_mm);
    if (d > length_mm / 2)
        d -= length_mm;
    else if (d <= -length_mm / 2)
        d += length_mm;
    return d;
}
}  // namespace

Crace::Crace(race_options options) : settings(std::move(options)) {}

Crace::~Crace() = default;

std::string Crace::car_name(std::size_t i) const
{
    const session_options& car = settings.cars[i];
    std::string name = "car " + std::to_string(i + 1);
    if (car.driver == session_driver::plugin)
        name += " (" + car.plugin + ")";
    return name;
}

bool Crace::start()
{
    if (!sessions.empty())
    {
        failure = "the race is already started";
        return false;
    }
    const std::size_t n = settings.cars.size();
    if (n == 0 || n > max_race_cars)
    {
        failure = "a race has 1 to " + std::to_string(max_race_cars) + " cars, not " + std::to_string(n);
        return false;
    }
    for (const session_options& car : settings.cars)
        if (car.archive != settings.cars[0].archive || car.frame_ms != settings.cars[0].frame_ms)
        {
            failure = "the cars of a race drive on one archive at one frame period";
            return false;
        }

    // What can refuse a race of several cars is tried before any car opens
    // a file: a later car's plug-in, or a grid that does not fit, must not
    // leave the files of the cars before it emptied. Car 1's own start loads
    // its plug-in before it opens a file; the others' are loaded here (each
    // plug-in's autopilots live for the process, as a session's do).
    if (n > 1)
    {
        if (settings.grid)
        {
            const grid_trial grid = try_grid(settings.cars[0], n);
            if (!grid.started)
            {
                failed = 0;
                failure = car_name(0) + ": " + grid.error;
                return false;
            }
            if (!grid.fits)
            {
                failure = grid.error;
                return false;
            }
            for (std::size_t k = 1; k < n; ++k)
                settings.cars[k].start = grid.poses[k];
        }
        for (std::size_t i = 1; i < n; ++i)
        {
            const session_options& car = settings.cars[i];
            std::string error;
            if (car.driver != session_driver::plugin)
                continue;
            // In a process of its own, it is tried there: a host started and
            // ended (its library never enters this process).
            bool made;
            if (car.isolate)
            {
                Cisolated_autopilot::options trial;
                trial.host =
                    car.plugin_host.empty() ? Cisolated_autopilot::host_beside_program() : car.plugin_host;
                trial.plugin = car.plugin;
                trial.parameters = car.plugin_parameters;
                trial.frame_ms = car.frame_ms;
                trial.seed = car.seed;
                trial.frame_timeout_s = car.frame_timeout_s;
                made = Cisolated_autopilot::start(trial, error) != nullptr;
            }
            else
                made = load_plugin_autopilot(car.plugin, car.plugin_parameters, error) != nullptr;
            if (!made)
            {
                failed = i;
                failure = car_name(i) + ": " + error;
                return false;
            }
        }
    }

    // Every car of one archive says the same at start-up: car 1 says it. In
    // a race of several cars, each car's lines (its laps) then go to the
    // console behind its name.
    for (std::size_t i = 0; i < n; ++i)
    {
        session_options car = settings.cars[i];
        car.console = car.console && i == 0;
        sessions.emplace_back(new Csession(car));
        if (!sessions.back()->start())
        {
            failed = i;
            failure = car_name(i) + ": " + sessions.back()->error();
            return false;
        }
        if (n > 1 && settings.cars[i].console)
        {
            consoles.emplace_back(new Cprefixed_stream(std::cout, "car " + std::to_string(i + 1) + ": "));
            sessions.back()->console_to(*consoles.back());
        }
    }
    poses.clear();
    for (const session_options& car : settings.cars)
        poses.push_back(car.start);

    sights.assign(n, {});
    if (cars_meet())
        for (std::size_t i = 0; i < n; ++i)
        {
            sights[i].reserve(n - 1);
            sessions[i]->see_obstacles(&sights[i]);
        }
    line_mm = sessions[0]->centre_line_length();
    start_behind_mm.assign(n, 0);
    for (std::size_t i = 1; i < n && line_mm > 0; ++i)
    {
        // The shorter way round from car 1's place on the line to this car's.
        start_behind_mm[i] = shorter_way(state(0).progress_mm - state(i).progress_mm, line_mm);
    }
    begin();
    return true;
}

std::optional<race_end> Crace::ends(const run_limits& limits, bool failed_step, int signal) const
{
    std::vector<race_rule_car> rule_cars;
    for (std::size_t i = 0; i < sessions.size(); ++i)
        rule_cars.push_back(
            {&state(i), failed_step && failed == i, table->finished(i), sessions[i]->parked()});
    return race_rule(rule_cars, settings.contact == car_contact_mode::stop && touched_now, limits,
                     settings.cars[0].frame_ms, signal);
}

Crace::grid_trial Crace::try_grid(const session_options& first, std::size_t cars)
{
    session_options quiet = first;
    quiet.driver = session_driver::caller;
    quiet.telemetry.clear();
    quiet.trace.clear();
    quiet.replay.clear();
    quiet.keep_frames = false;
    quiet.console = false;
    quiet.window = false;
    Csession track(quiet);
    grid_trial out;
    if (!track.start())
    {
        out.error = track.error();
        return out;
    }
    out.started = true;
    out.poses = race_grid::poses(first.start, static_cast<unsigned>(cars), track.centre_line().get());
    out.fits = race_grid::fits(out.poses, track.judged_walls(), track.centre_line().get(), out.error);
    return out;
}

void Crace::begin()
{
    const std::size_t n = sessions.size();
    referee.reset(new Crace_judge(n));
    frozen.assign(n, {});
    touching.clear();
    touched_now = false;
    table.reset(new Crace_standings(n, settings.laps, line_mm > 0));
    // Every car where it starts, its judgement just begun.
    std::vector<Crace_standings::car_frame> at_start(n);
    for (std::size_t i = 0; i < n; ++i)
        at_start[i].progress_mm = -start_behind_mm[i];
    table->frame(sessions[0]->state().time_ms, at_start);
    failed = n;
    failure.clear();
    parked_reasons.assign(n, std::string());
    parked_ms.assign(n, 0);
    running = true;
}

void Crace::reset_race()
{
    if (sessions.empty())
        return;
    for (const std::unique_ptr<Csession>& s : sessions)
        s->reset_race();
    begin();
}

bool Crace::reset(const std::vector<irr::u32>& seeds)
{
    if (sessions.empty())
    {
        failure = "the race is not started";
        return false;
    }
    running = false;
    for (std::size_t i = 0; i < sessions.size(); ++i)
    {
        const bool reset = i < seeds.size() ? sessions[i]->reset(seeds[i]) : sessions[i]->reset();
        if (!reset)
        {
            failed = i;
            failure = car_name(i) + ": " + sessions[i]->error();
            return false;
        }
    }
    begin();
    return true;
}

double Crace::progress_mm(std::size_t i) const
{
    return state(i).distance_mm - start_behind_mm[i];
}

void Crace::sight()
{
    const std::size_t n = sessions.size();
    if (!cars_meet())
        return;
    std::vector<lidar_obstacle> bodies;
    bodies.reserve(n);
    for (const std::unique_ptr<Csession>& s : sessions)
        bodies.push_back(s->body());
    for (std::size_t i = 0; i < n; ++i)
    {
        sights[i].clear();
        for (std::size_t j = 0; j < n; ++j)
            if (j != i)
                sights[i].push_back(bodies[j]);
    }
}

void Crace::settle_contacts(const std::vector<frame_record>& before)
{
    const std::size_t n = sessions.size();
    touching.clear();
    touched_now = false;
    if (!cars_meet())
        return;
    std::vector<Cwall_contact::footprint> from(n), to(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        from[i] = sessions[i]->footprint_before();
        to[i] = sessions[i]->footprint();
    }
    // A pair that touches holds the car behind; a car that still touches a
    // held one is held too. Held cars stand where they were, and each pass
    // tests every pair against the holds of the passes before, so the
    // outcome does not depend on the order of the pairs.
    std::vector<char> held(n, 0);
    std::vector<char> touched(n * n, 0);
    for (;;)
    {
        std::vector<char> hold(n, 0);
        for (std::size_t a = 0; a < n; ++a)
            for (std::size_t b = a + 1; b < n; ++b)
            {
                if (held[a] && held[b])
                    continue;
                if (!car_contact::touch_between(from[a], held[a] ? from[a] : to[a], from[b],
                                                held[b] ? from[b] : to[b]))
                    continue;
                touched_now = true;
                const bool a_behind = behind(a, b, before);
                if (!touched[a * n + b])
                {
                    touched[a * n + b] = 1;
                    Crace_judge::touch t;
                    t.a = a;
                    t.b = b;
                    t.behind = a_behind ? a : b;
                    t.x_mm = (before[a].x + static_cast<double>(before[b].x)) / 2;
                    t.z_mm = (before[a].z + static_cast<double>(before[b].z)) / 2;
                    touching.push_back(t);
                }
                if (held[a])
                    hold[b] = 1;
                else if (held[b])
                    hold[a] = 1;
                else
                    hold[a_behind ? a : b] = 1;
            }
        if (settings.contact != car_contact_mode::solid)
            break;
        bool more = false;
        for (std::size_t i = 0; i < n; ++i)
            if (hold[i])
            {
                held[i] = 1;
                more = true;
            }
        if (!more)
            break;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (held[i])
            sessions[i]->hold();

    // An episode goes on while the two stay within episode_gap_mm of each
    // other: a car held against another, bumping it frame after frame, is
    // one contact, not one per bump.
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a + 1; b < n; ++b)
            if (!touched[a * n + b] && referee->ongoing(a, b) &&
                car_contact::clearance(sessions[a]->footprint(), sessions[b]->footprint()) <= episode_gap_mm)
            {
                Crace_judge::touch t;
                t.a = a;
                t.b = b;
                touching.push_back(t);
            }
}

bool Crace::behind(std::size_t a, std::size_t b, const std::vector<frame_record>& before) const
{
    if (line_mm > 0)
    {
        const double pa = before[a].distance_mm - start_behind_mm[a];
        const double pb = before[b].distance_mm - start_behind_mm[b];
        const double ahead = shorter_way(pb - pa, line_mm);
        if (ahead != 0)
            return ahead > 0;
    }
    // Whose nose points more towards the other: the one that runs into it.
    const double pi = 3.14159265358979323846;
    const double ha = before[a].heading_degrees * pi / 180, hb = before[b].heading_degrees * pi / 180;
    const double dx = before[b].x - before[a].x, dz = before[b].z - before[a].z;
    const double a_towards = -std::cos(ha) * dx - std::sin(ha) * dz;
    const double b_towards = std::cos(hb) * dx + std::sin(hb) * dz;
    return a_towards > b_towards;
}

void Crace::judge()
{
    const std::size_t n = sessions.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const lap_event& passage = sessions[i]->passage();
        referee->passage(
            i, passage,
            passage.what == lap_event::kind::lap_completed ? sessions[i]->laps().back() : Clap_judge::lap());
    }
    referee->contacts(state(0).time_ms, touching);

    std::vector<Crace_standings::car_frame> now(n);
    std::vector<char> finished_before(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        now[i].progress_mm = progress_mm(i);
        now[i].passage = sessions[i]->passage().what != lap_event::kind::none;
        now[i].laps = static_cast<irr::u32>(referee->laps(i).size());
        now[i].valid_laps = referee->valid_laps(i);
        finished_before[i] = table->finished(i);
    }
    table->frame(state(0).time_ms, now);
    for (std::size_t i = 0; i < n; ++i)
        if (!finished_before[i] && table->finished(i))
            frozen[i] = live_result(i);
}

bool Crace::step(const std::vector<commands>& car_commands)
{
    if (!running)
    {
        if (failure.empty())
            failure = "the race is not started";
        return false;
    }
    const std::size_t n = sessions.size();
    std::vector<frame_record> before(n);
    for (std::size_t i = 0; i < n; ++i)
        before[i] = state(i);

    sight();
    for (std::size_t i = 0; i < n; ++i)
    {
        const commands c = i < car_commands.size() ? car_commands[i] : commands();
        sessions[i]->drive(c.steering, c.throttle);
    }
    settle_contacts(before);
    bool recorded = true;
    for (std::size_t i = 0; i < n; ++i)
    {
        if (sessions[i]->record())
            continue;
        if (sessions[i]->commands_refused())
        {
            // Its driver's run ends; the race goes on around it.
            sessions[i]->park();
            parked_ms[i] = state(i).time_ms;
            parked_reasons[i] = car_name(i) + ": " + sessions[i]->error();
            continue;
        }
        if (recorded)
        {
            recorded = false;
            failed = i;
            failure = car_name(i) + ": " + sessions[i]->error();
        }
    }
    judge();
    running = recorded;
    return recorded;
}

bool Crace::finish()
{
    bool written = true;
    for (std::size_t i = 0; i < sessions.size(); ++i)
        if (!sessions[i]->finish() && written)
        {
            written = false;
            if (failure.empty())
                failure = car_name(i) + ": " + sessions[i]->error();
        }
    return written;
}

bool Crace::files_opened() const
{
    return std::any_of(sessions.begin(), sessions.end(),
                       [](const std::unique_ptr<Csession>& s) { return s->files_opened(); });
}

bool Crace::in_car_contact(std::size_t i) const
{
    return std::any_of(touching.begin(), touching.end(),
                       [i](const Crace_judge::touch& t) { return t.a == i || t.b == i; });
}

Crace::car_result Crace::live_result(std::size_t i) const
{
    car_result r;
    r.laps = referee->laps(i);
    r.wall_contacts = state(i).contacts;
    r.car_contacts = referee->car_contacts(i);
    r.car_contacts_behind = referee->car_contacts_behind(i);
    return r;
}

Crace::car_result Crace::result(std::size_t i) const
{
    return table->finished(i) ? frozen[i] : live_result(i);
}
