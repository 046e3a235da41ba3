#ifndef REDEZE_PYTHON_CVECTOR_BATCH_H
#define REDEZE_PYTHON_CVECTOR_BATCH_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "session/frame_record.h"

class Cgym_car;
class Cgym_fleet;

// The arrays one receive of redeze.VectorEnv fills, one row per car
// received, allocated once: the observations (rows, 5) float32, the rewards
// float64, terminated and truncated, and the infos, a dict with redeze.Env's
// info keys (one array each), "env_id" (int32, the car of each row) and, for
// each key K, Gymnasium's mask "_K" (read-only, all true, one array for all).
class Cvector_batch
{
public:
    // The arrays; the GIL held.
    explicit Cvector_batch(std::size_t rows);

    // Row k from car ids[k] (ids.size() == rows()), none of them in flight.
    // Only writes into the arrays' memory: runs without the GIL.
    void fill(const Cgym_fleet& fleet, const std::vector<std::size_t>& ids);
    // Row `row` from car `car`; as fill, and different rows from different threads at once.
    void fill_row(std::size_t row, const Cgym_car& car, std::size_t car_id);

    // (observations, rewards, terminated, truncated, infos) and
    // (observations, infos), GIL held. copy: new arrays holding the rows;
    // else the batch's own arrays, which the next fill overwrites.
    pybind11::tuple step_result(bool copy) const;
    pybind11::tuple reset_result(bool copy) const;

    std::size_t rows() const { return row_count; }

    // The info keys fixed per episode: keys[k] with values[k], an array of
    // one value per car (any dtype but object), copied into the rows of the
    // cars received; replaces the previous ones. A ValueError naming the key,
    // and the keys left as they were, for a key that is not a str or is a
    // step's own, or values that are not one per car. GIL held.
    void set_episode_keys(const pybind11::dict& keys, std::size_t cars);

private:
    // An info key, its mask's name, its array and how a car's frame record
    // gives its value in a row.
    struct column
    {
        pybind11::str key;
        pybind11::str mask;
        pybind11::array values;
        std::function<void(std::size_t row, const frame_record& s)> write;
    };
    template <typename T, typename Read>
    void add_column(const char* key, Read read);
    // An episode's key: its values per car, copied row by row.
    struct episode_column
    {
        pybind11::str key;
        pybind11::str mask;
        pybind11::array values;
        pybind11::array per_car;
        char* row_data;
        const char* car_data;
        std::size_t item_size;
    };
    pybind11::dict infos(bool copy) const;

    std::size_t row_count;
    pybind11::array_t<float> observations;
    pybind11::array_t<double> rewards;
    pybind11::array_t<bool> terminated;
    pybind11::array_t<bool> truncated;
    pybind11::array_t<std::int32_t> env_ids;
    pybind11::array_t<bool> mask;
    // The arrays' memory, taken with the GIL at construction, for fill().
    float* observation_data;
    double* reward_data;
    bool* terminated_data;
    bool* truncated_data;
    std::int32_t* env_id_data;
    pybind11::str env_id_key{"env_id"};
    pybind11::str env_id_mask{"_env_id"};
    std::vector<column> columns;
    std::vector<episode_column> episode_columns;
};

#endif
