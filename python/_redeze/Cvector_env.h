#ifndef REDEZE_PYTHON_REDEZE_CVECTOR_ENV_H
#define REDEZE_PYTHON_REDEZE_CVECTOR_ENV_H

#include <pybind11/pybind11.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <irrTypes.h>

#include "design/track_generator.h"
#include "env/Cenv_fleet.h"
#include "python/_redeze/Cvector_batch.h"

// redeze._redeze.Fleet, the cars of redeze.VectorEnv as Python sees them:
// the fleet (env/Cenv_fleet.h) with its worker threads, and the arrays
// its results are written into, allocated once: step() fills a batch of
// every car, recv() one of batch_size cars (the same when batch_size is
// the number of cars).
//
// The GIL is released while the cars step, while recv() waits and while
// close() joins the workers. One Python thread at a time: a call made while
// another thread's call is under way is a RuntimeError.
class Cvector_env
{
public:
    // telemetry[i], trace[i]: car i's sinks ("" for none). Loads the track
    // for every car; RuntimeError naming the car on failure.
    Cvector_env(const env_options& options, const std::vector<irr::u32>& seeds,
                const std::vector<std::string>& telemetry, const std::vector<std::string>& trace,
                std::size_t threads, std::size_t batch_size, bool copy);
    // Waits for the cars in flight and joins the workers; the sinks are
    // closed as they are (close() writes them out and reports a failure).
    ~Cvector_env();
    Cvector_env(const Cvector_env&) = delete;
    Cvector_env& operator=(const Cvector_env&) = delete;

    // (observations, infos) of every car after a reset with seeds[i].
    pybind11::tuple reset(const std::vector<irr::u32>& seeds);
    // actions: (len(env_ids), 2) rows; env_ids None for every car in order.
    void send(pybind11::handle actions, pybind11::handle env_ids);
    // (observations, rewards, terminated, truncated, infos) of batch_size cars.
    pybind11::tuple recv();
    // send(actions) to every car, then receive every car.
    pybind11::tuple step(pybind11::handle actions);
    // Waits for the cars in flight, writes out the sinks, joins the workers
    // and frees the cars; later calls other than close() are RuntimeErrors.
    void close();

    // The info keys fixed per episode, each with one value per car, in the
    // infos of every later step, recv() and reset (Cvector_batch::set_episode_keys).
    void set_episode_info(const pybind11::dict& keys);

    // Every car's variation from the next reset on (Cenv_fleet::set_variation),
    // and each car's drawn one as redeze.Env's info["vary"] (python/_redeze/bind_vary.h).
    void set_variation(const std::optional<vary_request>& vary);
    pybind11::list variations() const;
    // VectorEnv(track="random"): from now on each car its own generated
    // tracks (env/Cepisode_tracks.h), car i's stream from its seed, each
    // car moved to its first track at once; the infos hold "track_seed".
    // After waiting for the cars in flight; RuntimeError naming the car that
    // cannot move.
    void use_random_tracks(track_difficulty difficulty, const std::string& template_archive);
    // Car i's stream starts again from seeds[i]; car i's next episode
    // drives track_seeds[i]. One value per car (ValueError else).
    void restart_tracks(const std::vector<irr::u32>& seeds);
    void choose_tracks(const std::vector<irr::u32>& track_seeds);
    // The current episode's track seed of each car.
    std::vector<irr::u32> track_seeds() const;

    std::vector<irr::u32> seeds() const;
    bool has_centre_line() const;
    pybind11::list laps(std::size_t car) const;
    std::size_t size() const { return cars; }
    std::size_t threads() const;
    std::size_t batch_size() const { return recv_rows ? recv_rows->rows() : cars; }
    std::size_t pending() const;
    // Car i of the fleet (for its frames and pictures); not while cars are in flight.
    Cenv_car& car(std::size_t i) { return live().car(i); }

private:
    class call;
    Cenv_fleet& live() const;

    std::size_t cars;
    // A call is under way (set and read with the GIL held).
    mutable bool busy = false;
    std::unique_ptr<Cenv_fleet> fleet;
    Cvector_batch step_rows;
    // Null when batch_size is the number of cars: recv() fills step_rows.
    std::unique_ptr<Cvector_batch> recv_rows;
    std::vector<std::size_t> all_cars;
    std::vector<std::size_t> received;
};

#endif
