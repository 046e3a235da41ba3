#ifndef REDEZE_PYTHON_REDEZE_CVECTOR_BATCH_H
#define REDEZE_PYTHON_REDEZE_CVECTOR_BATCH_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "env/batch_rows.h"
#include "judge/frame_record.h"

// The numpy arrays one receive of redeze.VectorEnv fills (through the raw
// buffers of env/batch_rows.h), one row per car received: the observations (rows, 5) float32, the rewards
// float64, terminated and truncated, and the infos, a dict with redeze.Env's info keys (one array each),
// "env_id" (int32, the car of each row), the keys fixed per episode and, for each key K, Gymnasium's mask
// "_K" (read-only, all true, one array for all).
//
// Without copies each array is one buffer, written anew by every fill. With
// copies (the arrays a call returns stay valid after the next call) each
// array has two buffers used in turn, and a buffer that Python still holds
// when its turn comes (the caller kept it, or a view of it, or the infos
// dict) is left to Python and replaced by a new one: a loop that drops the
// previous step's arrays allocates and copies nothing, where copying every
// array at every call cost a 64-car step a tenth of its time.
class Cvector_batch
{
public:
    // The arrays; the GIL held. copy: two buffers per array, as above.
    Cvector_batch(std::size_t rows, bool copy);

    // Before a fill, with the GIL held: the buffers this call writes (with
    // copies, the other buffer of each array, or a new one).
    void prepare();
    // The prepared buffers, for fill_batch and fill_batch_row
    // (env/batch_rows.h): ids.size() == rows(). Those write only into the
    // buffers, so they run without the GIL.
    const batch_rows& prepared() const { return buffers; }

    // (observations, rewards, terminated, truncated, infos) and
    // (observations, infos) of the prepared buffers, GIL held.
    pybind11::tuple step_result() const;
    pybind11::tuple reset_result() const;

    std::size_t rows() const { return row_count; }

    // The info keys fixed per episode: keys[k] with values[k], an array of
    // one value per car (any dtype but object), copied into the rows of the
    // cars received; replaces the previous ones (from the next prepare()). A
    // ValueError naming the key, and the keys left as they were, for a key
    // that is not a str or is a step's own, or values that are not one per
    // car. GIL held.
    void set_episode_keys(const pybind11::dict& keys, std::size_t cars);
    // From now on the infos also hold "track_seed" (uint32): the seed of
    // each row's car's generated track (VectorEnv(track="random"),
    // env/Cepisode_tracks.h). GIL held.
    void add_track_seeds();

private:
    // One array: its buffers and the one being written.
    struct slot
    {
        pybind11::dtype dtype;
        std::vector<pybind11::ssize_t> shape;
        pybind11::array buffers[2];
        char* data = nullptr;
    };
    // An info key: its slot, its mask's name, and how a car's frame record
    // (or, for a key fixed per episode, the car's value) gives a row.
    struct column
    {
        pybind11::str key;
        pybind11::str mask;
        slot values;
        void (*write)(char* data, std::size_t row, const frame_record& record);
        // For a key fixed per episode: the values per car, and their size.
        pybind11::array per_car;
        std::size_t item_size = 0;
    };
    // A column of the frame_record field (a pointer to member).
    template <auto field>
    void add_column(const char* key);
    slot make_slot(const pybind11::dtype& dtype, std::vector<pybind11::ssize_t> shape) const;
    void prepare(slot& s) const;
    pybind11::dict infos() const;
    // The prepared slots' data, as the fills see them.
    void point_buffers();

    std::size_t row_count;
    bool copies;
    // The buffer of each slot written by this call: 0 or 1.
    int turn = 0;
    slot observations, rewards, terminated, truncated, env_ids;
    pybind11::array_t<bool> mask;
    pybind11::str env_id_key{"env_id"};
    pybind11::str env_id_mask{"_env_id"};
    std::vector<column> columns;
    std::vector<column> episode_columns;
    // add_track_seeds()'s column, and whether there is one.
    slot track_seeds;
    bool has_track_seeds = false;
    pybind11::str track_seed_key{"track_seed"};
    pybind11::str track_seed_mask{"_track_seed"};
    batch_rows buffers;
};

#endif
