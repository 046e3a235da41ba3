#ifndef REDEZE_RACE_CRACE_H
#define REDEZE_RACE_CRACE_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <irrTypes.h>

#include "judge/Crace_judge.h"
#include "judge/Crace_standings.h"
#include "judge/race_rule.h"
#include "race/Cprefixed_stream.h"
#include "race/race_options.h"
#include "session/Csession.h"
#include "sim/lidar_obstacle.h"
#include "world/track_layout.h"

// A race: up to max_race_cars cars on one track, each a Csession of its own
// (its autopilot, its seed, its files), all on the track the process shares
// (session/Ctrack_cache.h), stepped together one frame period at a time.
// The cars see each other with their lidars, touch each other as the
// contact mode says, and are timed and judged as one car is; the standings
// (judge/Crace_standings.h) follow who leads.
//
// A race frame k (at time k * frame period) reads as its order of events:
//   1. Sight: each car's lidars are given the other cars' bodies where frame
//      k - 1 left them (in ghost mode, none).
//   2. Drive: every car makes its frame: the lap gate (from its pose of
//      frame k - 1), its autopilot's call (with the readings of frame
//      k - 1), the commands, its motion to its new pose and its lidars'
//      casts (from its pose of frame k - 1, so against the world as frame
//      k - 1 left it, other cars included). No car reads anything another
//      car does in this frame: the cars may be driven in any order, or on
//      several threads, and the race is the same.
//   3. Contact: every pair of cars is tested along both cars' ways from
//      frame k - 1 to frame k (world/car_contact.h). solid: a car that
//      would touch another is held where frame k - 1 left it, stopped
//      (Csession::hold), and the pairs are tested again with the held cars
//      standing, until no moving car touches any; as the cars of frame
//      k - 1 did not touch, none do after the frame. stop: a touch ends the
//      race after this frame. ghost: nothing is tested.
//   4. Record: every car's telemetry line, judgement (walls, centre line,
//      laps) and trace line, as a car alone writes them.
//   5. Judge the race: the car contacts and each car's laps with them
//      (judge/Crace_judge.h: the lap-validity rule), the car behind in a
//      contact being the one farther back along the centre line where frame
//      k - 1 left the two, the shorter way round (without a centre line,
//      the one whose nose points more towards the other); then the
//      standings (judge/Crace_standings.h).
//
// A car whose driver gives commands that are not finite numbers (a NaN, an
// infinity) is parked in the frame it gave them (Csession::park): from there
// on it stands where it stood, stopped, its driver asked nothing, its body
// an obstacle that the others see and may touch, its frames recorded as
// any; it is out of the race (judge/race_rule.h) and the others go on. Any
// other failure of a car's frame (its plug-in threw, a file could not be
// written) ends the race.
//
// One car is a race too: its frames are exactly those of its session
// stepped alone (nothing else to see or touch), so a one-car race writes the
// very bytes of a run.
class Crace
{
public:
    // How close two cars stay for their contact episode to go on, mm
    // between their outlines (judge/Crace_judge.h).
    static constexpr double episode_gap_mm = 50;

    // What a car did in the race, as it stood at its finish (or now, while
    // it races): its laps, its wall contact episodes, its car contacts.
    struct car_result
    {
        std::vector<Crace_judge::lap> laps;
        irr::u32 wall_contacts = 0;
        irr::u32 car_contacts = 0;
        irr::u32 car_contacts_behind = 0;
    };
    // A caller-driven car's commands for a frame, [-1, 1] (as Csession::step's).
    struct commands
    {
        irr::f32 steering = 0.f;
        irr::f32 throttle = 0.f;
    };

    // options.cars: 1 to max_race_cars sessions on one archive at one frame
    // period (checked by start()).
    explicit Crace(race_options options);
    ~Crace();
    Crace(const Crace&) = delete;
    Crace& operator=(const Crace&) = delete;

    // Places the cars on the grid (race_grid::fits, refused in one line when
    // it does not fit) and starts each car in turn (its plug-in, its files);
    // false with error() before any frame, naming the car that failed. What
    // can refuse the race (the grid, every car's plug-in) is tried before
    // any car opens a file.
    bool start();

    // The grid of `cars` cars behind the first car's start, on its track as
    // a quiet session without files, console or window finds it (poses as
    // race_grid::poses). started false (error says why) when the track could
    // not be started; fits false (error says why) when the grid does not fit.
    struct grid_trial
    {
        bool started = false;
        bool fits = false;
        std::vector<track_layout::car_pose> poses;
        std::string error;
    };
    static grid_trial try_grid(const session_options& first, std::size_t cars);
    // Back to where start() left the race: every car reset on its grid place
    // (Csession::reset), car i with seeds[i] when given (else its seed as
    // before), the judgement and standings cleared. False with error()
    // naming the car whose reset failed.
    bool reset(const std::vector<irr::u32>& seeds = {});
    // F2 for every car (Csession::reset_race) at the race's time, and the
    // race's judgement and standings starting again from there.
    void reset_race();
    // One race frame (above). commands: for each car driven by its caller
    // (session_driver::caller), indexed by car; missing entries are zeros,
    // other cars ignore theirs. False when a car's frame failed (error()
    // names the car; failed_car() is its index): the race then stays failed.
    bool step(const std::vector<commands>& car_commands = {});
    // Writes out and closes every car's sinks; false with error() (naming
    // the car) when a final write failed. Every car is finished either way.
    bool finish();

    std::size_t cars() const { return sessions.size(); }
    Csession& car(std::size_t i) { return *sessions[i]; }
    const Csession& car(std::size_t i) const { return *sessions[i]; }
    const frame_record& state(std::size_t i) const { return sessions[i]->state(); }
    const race_options& options() const { return settings; }
    // Whether the cars see and touch each other: several of them, not ghosts.
    bool cars_meet() const { return settings.contact != car_contact_mode::ghost && sessions.size() > 1; }
    // Where the cars started (after start()).
    const std::vector<track_layout::car_pose>& grid() const { return poses; }
    const Crace_standings& standings() const { return *table; }
    // Whether start() succeeded: the standings and results exist.
    bool begun() const { return table != nullptr; }
    car_result result(std::size_t i) const;
    // Every car-car contact episode so far, oldest first.
    const std::vector<Crace_judge::episode>& contacts() const { return referee->episodes(); }
    // Two cars touched in the latest frame (in stop mode: the race is over).
    bool cars_touched() const { return touched_now; }
    // Whether the race ends after its latest frame, and why (race_rule over
    // every car; failed: the latest step failed, for failed_car()).
    std::optional<race_end> ends(const run_limits& limits, bool failed = false, int signal = 0) const;
    // Car i is in a contact with another car: it touched one in the latest
    // frame, or stays close to one it touched before (the episode goes on).
    bool in_car_contact(std::size_t i) const;
    // Whether start() opened a car's files before it failed (a car's
    // plug-in that could not be made stops the race before any is).
    bool files_opened() const;
    // The car whose frame failed, or the race's size when none did.
    std::size_t failed_car() const { return failed; }
    // Car i was parked (above): the line that ended its driver's run ("car
    // 2 (lib.so): autopilot 'lib.so' gave steering nan ..."), and the time of
    // the frame it was parked in, ms; "" and 0 for a car still driven.
    const std::string& parked_reason(std::size_t i) const { return parked_reasons[i]; }
    irr::u32 parked_at_ms(std::size_t i) const { return parked_ms[i]; }
    const std::string& error() const { return failure; }
    // The car's progress along the centre line from car 1's start, mm (as
    // the standings count it).
    double progress_mm(std::size_t i) const;

private:
    // The race's own state as at its start (after start() or reset()).
    void begin();
    void sight();
    void settle_contacts(const std::vector<frame_record>& before);
    void judge();
    car_result live_result(std::size_t i) const;
    bool behind(std::size_t a, std::size_t b, const std::vector<frame_record>& before) const;
    std::string car_name(std::size_t i) const;

    race_options settings;
    // Each car's console lines behind its name (a race of several cars);
    // declared before the sessions, which write to them until they go.
    std::vector<std::unique_ptr<Cprefixed_stream>> consoles;
    std::vector<std::unique_ptr<Csession>> sessions;
    std::vector<track_layout::car_pose> poses;
    // Each car's view of the others' bodies (step 1).
    std::vector<std::vector<lidar_obstacle>> sights;
    // The centre line's length (0 without one), and how far behind car 1
    // each car started along it, mm.
    double line_mm = 0;
    std::vector<double> start_behind_mm;
    // The pairs that touched in the latest frame, and those of an episode
    // going on that stayed close.
    std::vector<Crace_judge::touch> touching;
    bool touched_now = false;
    std::unique_ptr<Crace_judge> referee;
    // Each car's result at its finish.
    std::vector<car_result> frozen;
    std::unique_ptr<Crace_standings> table;
    std::size_t failed = 0;
    std::string failure;
    std::vector<std::string> parked_reasons;
    std::vector<irr::u32> parked_ms;
    bool running = false;
};

#endif
