#ifndef REDEZE_ENV_CENV_FLEET_H
#define REDEZE_ENV_CENV_FLEET_H

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <irrTypes.h>

#include "env/Cenv_car.h"
#include "env/Cstep_pool.h"

// The cars of redeze.VectorEnv, stepped by a pool of worker threads. The
// caller sends cars their commands and receives them back when they are
// done, as EnvPool's send/recv: each car keeps its own time and shares only
// the track's immutable data, so the cars' trajectories do not depend on
// the number of threads nor on the order in which the cars come back.
//
// A car whose episode ended at one step is reset at its next step instead of
// being stepped (its commands are ignored): the "next step" autoreset of
// Gymnasium's vector environments. It keeps its seed.
//
// Not for concurrent use: one thread calls the fleet at a time; the cars in
// flight are the workers'.
class Cenv_fleet
{
public:
    // Car i seeded seeds[i], writing telemetry[i] and trace[i] ("" for none;
    // one of each per car), every car on options, and threads >= 1 workers
    // (no more than there are cars).
    Cenv_fleet(const env_options& options, const std::vector<irr::u32>& seeds,
               const std::vector<std::string>& telemetry, const std::vector<std::string>& trace,
               std::size_t threads);
    // Waits for the cars in flight, then joins the workers.
    ~Cenv_fleet();
    Cenv_fleet(const Cenv_fleet&) = delete;
    Cenv_fleet& operator=(const Cenv_fleet&) = delete;

    // Loads the track for every car; false with error() naming the car.
    bool start();
    // Every car to a new episode, car i with seeds[i], after waiting for the
    // cars in flight; results not yet received are dropped.
    bool reset(const std::vector<irr::u32>& seeds);
    // Every car's variation from its next reset on, each drawn from its own
    // seed (Csession::set_variation); waits for the cars in flight first.
    void set_variation(const std::optional<vary_request>& vary);

    // Sends count cars, ids[k] with the commands actions[2k], actions[2k+1]
    // (finite; clipped to [-1, 1] here), to be stepped by the workers. False
    // with error(), and no car sent, when an id is out of range, given twice,
    // or names a car sent and not yet received. collecting_now: the caller
    // receives them at once (a synchronous step) and steps cars itself
    // meanwhile (Cstep_pool::submit); then each car is also reported, right
    // after its step on the thread that stepped it, to the report function.
    bool send(const std::size_t* ids, const double* actions, std::size_t count, bool collecting_now = false);
    // Called with a car's number after each of its steps (or autoresets) of
    // a send collecting_now, on the thread that stepped it; one car's calls
    // never overlap, different cars' may. For writing each car's results
    // where the caller will read them while the car's memory is still in
    // that thread's cache, and in parallel.
    void on_reported(std::function<void(std::size_t)> report) { reporter = std::move(report); }
    // Waits for count of the cars sent to be done, first done first, and
    // gives their ids in increasing order. False with error() when fewer
    // than count cars are sent and not yet received; nothing waited for then.
    // False with error() naming the car when a car's step failed (a sink):
    // that car counts as received (its session stays failed until reset),
    // and the other cars of the batch stay ready for the next receive.
    bool receive(std::size_t count, std::vector<std::size_t>& ids);
    // Waits for every car in flight, drops the results not yet received,
    // then writes out and closes every car's sinks; false with error()
    // naming the first car whose sinks failed (the others are closed all
    // the same).
    bool finish();

    // Waits for every car in flight and drops the results not yet
    // received, as reset() does first: the cars may then be changed.
    void wait() { drop_pending(); }
    // Cars sent and not yet received.
    std::size_t pending() const { return pending_count; }
    bool is_pending(std::size_t i) const { return sent[i] != 0; }
    std::size_t threads() const { return pool->threads(); }

    std::size_t size() const { return cars.size(); }
    // Not while the car is in flight.
    const Cenv_car& car(std::size_t i) const { return *cars[i]; }
    Cenv_car& car(std::size_t i) { return *cars[i]; }
    const std::string& error() const { return failure; }

private:
    // A worker's job: car i's step (or autoreset) with its commands.
    void step_car(std::size_t i);
    // Waits for every car in flight and forgets every result not received.
    void drop_pending();
    bool failed(std::size_t i, const char* doing);

    std::vector<std::unique_ptr<Cenv_car>> cars;
    // Per car, the commands of its latest send, and the error of its latest
    // step ("" when it went well): written by the caller before the car is
    // sent, by its worker while it is in flight.
    std::vector<irr::f32> commands;
    std::vector<std::string> step_errors;
    // The caller's books: sent[i] != 0 while car i is sent and not
    // received; ready, cars done and not yet received, first done first.
    std::vector<char> sent;
    std::size_t pending_count = 0;
    std::vector<std::size_t> ready;
    std::string failure;
    std::function<void(std::size_t)> reporter;
    // The latest send was collecting_now (written by the caller before the
    // cars go, read by the threads stepping them).
    bool reporting = false;
    // Last: destroyed (its workers joined) before the cars.
    std::unique_ptr<Cstep_pool> pool;
};

#endif
