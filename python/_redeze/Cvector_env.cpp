#include "python/_redeze/Cvector_env.h"

#include <pybind11/numpy.h>

#include <cstdint>
#include <stdexcept>

#include "python/_redeze/bind_actions.h"
#include "python/_redeze/bind_common.h"
#include "python/_redeze/bind_infos.h"
#include "python/_redeze/bind_vary.h"

namespace py = pybind11;
using irr::u32;

// Marks a call under way for as long as it lasts; refuses a second one.
class Cvector_env::call
{
public:
    explicit call(bool& under_way) : flag(under_way)
    {
        if (flag)
            throw std::runtime_error("the VectorEnv is in use by another thread's call");
        flag = true;
    }
    ~call() { flag = false; }
    call(const call&) = delete;
    call& operator=(const call&) = delete;

private:
    bool& flag;
};

namespace
{
// Whether the interpreter is shutting down: then the GIL is kept, since a
// thread that gives it up may not get it back.
bool finalizing()
{
#if PY_VERSION_HEX >= 0x030D0000
    return Py_IsFinalizing() != 0;
#else
    return _Py_IsFinalizing() != 0;
#endif
}

// env_ids as car numbers: a 1-D array (or sequence) of whole numbers, at
// least one, each a car, none twice. ValueError otherwise.
std::vector<std::size_t> car_ids(py::handle env_ids, std::size_t cars)
{
    const py::array a = py::array::ensure(env_ids);
    const char kind = a ? a.dtype().kind() : '?';
    if (!a || a.ndim() != 1 || a.size() == 0 || (kind != 'i' && kind != 'u'))
        throw py::value_error("env_ids must be a non-empty 1-D sequence of car numbers, not " +
                              std::string(py::str(py::repr(env_ids))));
    const auto values = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>::ensure(a);
    std::vector<std::size_t> ids;
    std::vector<char> named(cars, 0);
    for (py::ssize_t k = 0; k < values.size(); ++k)
    {
        const std::int64_t id = values.data()[k];
        if (id < 0 || static_cast<std::uint64_t>(id) >= cars)
            throw py::value_error("env_ids: no car " + std::to_string(id) + " (cars 0 to " +
                                  std::to_string(cars - 1) + ")");
        if (named[static_cast<std::size_t>(id)])
            throw py::value_error("env_ids: car " + std::to_string(id) + " is named twice");
        named[static_cast<std::size_t>(id)] = 1;
        ids.push_back(static_cast<std::size_t>(id));
    }
    return ids;
}
}  // namespace

Cvector_env::Cvector_env(const env_options& options, const std::vector<u32>& seeds,
                         const std::vector<std::string>& telemetry, const std::vector<std::string>& trace,
                         std::size_t threads, std::size_t batch_size, bool copy)
    : cars(seeds.size()), step_rows(seeds.size(), copy)
{
    if (cars == 0 || telemetry.size() != cars || trace.size() != cars)
        throw py::value_error("a fleet needs at least one car, and one telemetry and trace path per car");
    if (threads == 0)
        throw py::value_error("num_threads must be at least 1");
    if (batch_size == 0 || batch_size > cars)
        throw py::value_error("batch_size must be from 1 to the number of cars (" + std::to_string(cars) +
                              "), not " + std::to_string(batch_size));
    fleet = std::make_unique<Cenv_fleet>(options, seeds, telemetry, trace, threads);
    // A synchronous step's rows are the cars in order: each is written by
    // the thread that stepped the car, right after its step.
    fleet->on_reported([this](std::size_t i) { fill_batch_row(step_rows.prepared(), i, fleet->car(i), i); });
    call_released(*fleet, [&] { return fleet->start(); });
    if (batch_size != cars)
        recv_rows = std::make_unique<Cvector_batch>(batch_size, copy);
    for (std::size_t i = 0; i < cars; ++i)
        all_cars.push_back(i);
}

Cvector_env::~Cvector_env()
{
    if (!fleet)
        return;
    // The workers never take the GIL, so joining them while holding it could
    // not deadlock; it is given up all the same, for the other Python
    // threads' sake, except while the interpreter shuts down.
    if (finalizing())
        fleet.reset();
    else
    {
        py::gil_scoped_release release;
        fleet.reset();
    }
}

Cenv_fleet& Cvector_env::live() const
{
    if (!fleet)
        throw std::runtime_error("the environment is closed");
    return *fleet;
}

py::tuple Cvector_env::reset(const std::vector<u32>& seeds)
{
    call guard(busy);
    Cenv_fleet& f = live();
    if (seeds.size() != cars)
        throw py::value_error("reset needs one seed per car (" + std::to_string(cars) + "), not " +
                              std::to_string(seeds.size()));
    step_rows.prepare();
    call_released(f,
                  [&]
                  {
                      if (!f.reset(seeds))
                          return false;
                      fill_batch(step_rows.prepared(), f, all_cars);
                      return true;
                  });
    return step_rows.reset_result();
}

void Cvector_env::send(py::handle actions, py::handle env_ids)
{
    call guard(busy);
    Cenv_fleet& f = live();
    const std::vector<std::size_t> ids = env_ids.is_none() ? all_cars : car_ids(env_ids, cars);
    const action_rows a = vector_env_actions(actions, static_cast<py::ssize_t>(ids.size()));
    for (std::size_t i : ids)
        if (f.is_pending(i))
            throw std::runtime_error(
                "car " + std::to_string(i) +
                " is in flight (sent, not yet received): recv() it before sending it again");
    if (!f.send(ids.data(), a.data(), ids.size()))
        fail(f.error());
}

py::tuple Cvector_env::recv()
{
    call guard(busy);
    Cenv_fleet& f = live();
    Cvector_batch& rows = recv_rows ? *recv_rows : step_rows;
    rows.prepare();
    call_released(f,
                  [&]
                  {
                      if (!f.receive(rows.rows(), received))
                          return false;
                      fill_batch(rows.prepared(), f, received);
                      return true;
                  });
    return rows.step_result();
}

py::tuple Cvector_env::step(py::handle actions)
{
    call guard(busy);
    Cenv_fleet& f = live();
    const action_rows a = vector_env_actions(actions, static_cast<py::ssize_t>(cars));
    if (f.pending() != 0)
        throw std::runtime_error("step() with " + std::to_string(f.pending()) +
                                 " cars in flight: recv() them first, or reset()");
    step_rows.prepare();
    call_released(f,
                  [&] { return f.send(all_cars.data(), a.data(), cars, true) && f.receive(cars, received); });
    return step_rows.step_result();
}

void Cvector_env::close()
{
    call guard(busy);
    if (!fleet)
        return;
    bool written;
    std::string error;
    {
        py::gil_scoped_release release;
        written = fleet->finish();
        error = fleet->error();
        fleet.reset();
    }
    if (!written)
        fail(error);
}

void Cvector_env::set_episode_info(const py::dict& keys)
{
    call guard(busy);
    live();
    // The same checks for both batches: a refusal comes from the first, before either changed.
    step_rows.set_episode_keys(keys, cars);
    if (recv_rows)
        recv_rows->set_episode_keys(keys, cars);
}

void Cvector_env::set_variation(const std::optional<vary_request>& vary)
{
    call guard(busy);
    Cenv_fleet& f = live();
    py::gil_scoped_release release;
    f.set_variation(vary);
}

py::list Cvector_env::variations() const
{
    call guard(busy);
    const Cenv_fleet& f = live();
    py::list out;
    for (std::size_t i = 0; i < cars; ++i)
        out.append(variation_of(f.car(i).session));
    return out;
}

std::vector<u32> Cvector_env::seeds() const
{
    call guard(busy);
    const Cenv_fleet& f = live();
    std::vector<u32> out;
    for (std::size_t i = 0; i < cars; ++i)
        out.push_back(f.car(i).session.options().seed);
    return out;
}

bool Cvector_env::has_centre_line() const
{
    call guard(busy);
    return live().car(0).session.has_centre_line();
}

py::list Cvector_env::laps(std::size_t car) const
{
    call guard(busy);
    const Cenv_fleet& f = live();
    if (car >= cars)
        throw py::value_error("no car " + std::to_string(car));
    if (f.is_pending(car))
        throw std::runtime_error("car " + std::to_string(car) + " is in flight: recv() it first");
    return laps_of(f.car(car).session);
}

std::size_t Cvector_env::threads() const
{
    call guard(busy);
    return live().threads();
}

std::size_t Cvector_env::pending() const
{
    call guard(busy);
    return live().pending();
}

// --- generated tracks (VectorEnv(track="random")) -----------------------------

void Cvector_env::use_random_tracks(track_difficulty difficulty, const std::string& template_archive)
{
    call guard(busy);
    Cenv_fleet& f = live();
    {
        py::gil_scoped_release release;
        f.wait();
    }
    for (std::size_t i = 0; i < cars; ++i)
    {
        Cenv_car& car = f.car(i);
        const u32 seed = car.session.options().seed;
        std::string error;
        bool moved = false;
        {
            py::gil_scoped_release release;
            generated_archive first;
            if (make_generated_archive(seed, difficulty, template_archive, first, error))
            {
                moved = car.use_tracks(
                    std::make_unique<Cepisode_tracks>(difficulty, template_archive, seed, first));
                if (!moved)
                    error = car.error();
            }
        }
        if (!moved)
            throw std::runtime_error("car " + std::to_string(i) + ": " + error);
    }
    step_rows.add_track_seeds();
    if (recv_rows)
        recv_rows->add_track_seeds();
}

namespace
{
// Each car's generated tracks, once none is in flight, given its value.
template <typename Change>
void change_tracks(Cenv_fleet& f, const std::vector<u32>& values, const char* what, Change change)
{
    if (values.size() != f.size())
        throw py::value_error(std::string("one ") + what + " per car (" + std::to_string(f.size()) +
                              "), not " + std::to_string(values.size()));
    {
        py::gil_scoped_release release;
        f.wait();
    }
    for (std::size_t i = 0; i < f.size(); ++i)
        if (Cepisode_tracks* tracks = f.car(i).episode_tracks())
            change(*tracks, values[i]);
}
}  // namespace

void Cvector_env::restart_tracks(const std::vector<u32>& seeds)
{
    call guard(busy);
    change_tracks(live(), seeds, "seed", [](Cepisode_tracks& t, u32 seed) { t.restart(seed); });
}

void Cvector_env::choose_tracks(const std::vector<u32>& track_seeds)
{
    call guard(busy);
    change_tracks(live(), track_seeds, "track seed", [](Cepisode_tracks& t, u32 seed) { t.choose(seed); });
}

std::vector<u32> Cvector_env::track_seeds() const
{
    const Cenv_fleet& f = live();
    if (f.pending() > 0)
        throw std::runtime_error("cars are in flight: recv() them first");
    std::vector<u32> seeds;
    for (std::size_t i = 0; i < cars; ++i)
    {
        const Cepisode_tracks* tracks = f.car(i).episode_tracks();
        seeds.push_back(tracks ? tracks->track_seed() : 0);
    }
    return seeds;
}
